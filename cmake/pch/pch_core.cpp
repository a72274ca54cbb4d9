// Compiles the precompiled header of the logic libraries; it defines nothing.
