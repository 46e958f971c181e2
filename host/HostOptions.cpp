// The host's command-line options; filled in with the host program.
