/*
 * Defines one factory per page row under the row's class name. A factory holds the section pointer
 * and a reference to the row, so the catalogue's tables must outlive it.
 */
#include "page/PageClasses.h"

#include "catalogue/Catalogue.h"
#include "page/ContentPage.h"
#include "runtime/platform/ClassRegistry.h"

namespace tulvaro {

void registerPageClasses(ClassRegistry& classes, const std::shared_ptr<const ContentSettings>& settings) {
    for (const Section* section : catalogue::sections()) {
        for (const PageRow& row : section->pages) {
            classes.define(std::string(row.className), [section, &row, settings] {
                return DisplayObject::make<ContentPage>(*section, row, settings);
            });
        }
    }
}

} // namespace tulvaro
