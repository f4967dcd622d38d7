// Defines one global integer with external linkage, zero at start.
int merPluginsAnchor = 0;
