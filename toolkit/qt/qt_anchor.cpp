// Holds one external-linkage integer, so its name must stay unique program-wide.
int merToolkitQtAnchor = 0;
