# The expected digest of every content movie in each quality, compiled into the app so that a
# stored movie is checked against what the publisher served, not against anything on the device.
set(TULVARO_DIGEST_MANIFEST "${CMAKE_SOURCE_DIR}/catalogue/sample-digests.sha256" CACHE FILEPATH
    "Manifest of the content movies' SHA-256 digests, as sha256sum prints it, paths High|Low/Folder/File")
if(NOT EXISTS "${TULVARO_DIGEST_MANIFEST}" OR IS_DIRECTORY "${TULVARO_DIGEST_MANIFEST}")
  message(FATAL_ERROR "Digest manifest ${TULVARO_DIGEST_MANIFEST}: no such file")
endif()

# The manifest tool checks the manifest with the parser the app uses and writes it out as the
# app's table, so a manifest the app could not use fails the build, naming its line. It links that
# parser and SHA-256 alone, not the app's libraries, which compile what it writes.
add_executable(ManifestTool ${CMAKE_SOURCE_DIR}/host/buildtools/ManifestTool.cpp ${CMAKE_SOURCE_DIR}/page/DigestManifest.cpp ${CMAKE_SOURCE_DIR}/page/MoviePaths.cpp
                            ${CMAKE_SOURCE_DIR}/runtime/crypto/Sha256.cpp ${CMAKE_SOURCE_DIR}/runtime/crypto/Sha256Hasher.cpp
                            ${CMAKE_SOURCE_DIR}/runtime/base/Result.cpp)
target_include_directories(ManifestTool PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(ManifestTool PRIVATE OpenSSL::Crypto)
set_target_properties(ManifestTool PROPERTIES OUTPUT_NAME tulvaro-manifest)

set(digests_source "${TULVARO_GENERATED_DIR}/EmbeddedDigests.cpp")
add_custom_command(OUTPUT "${digests_source}"
                   COMMAND ManifestTool table "${TULVARO_DIGEST_MANIFEST}" "${digests_source}"
                   DEPENDS ManifestTool "${TULVARO_DIGEST_MANIFEST}"
                   COMMENT "Checking the digest manifest ${TULVARO_DIGEST_MANIFEST}")
list(APPEND TULVARO_GENERATED_SOURCES "${digests_source}")
