// Defines one global integer with external linkage, starting at zero.
int merAppAnchor = 0;
