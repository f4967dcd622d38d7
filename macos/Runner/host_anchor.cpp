// Defines one global integer with external linkage, initialised to zero.
int merHostAnchor = 0;
