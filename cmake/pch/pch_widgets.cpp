// Compiles the precompiled header of the window libraries and tests; it defines nothing.
