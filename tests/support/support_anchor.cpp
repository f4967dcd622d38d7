// Gives the support code one external symbol, an integer starting at 0.
int merSupportAnchor = 0;
