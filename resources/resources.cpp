// The resources are compiled in beside this file; a static library needs one object of its own.
