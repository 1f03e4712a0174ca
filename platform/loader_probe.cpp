// A tiny shared object the library-loader test loads by its Windows name.
extern "C" __attribute__((visibility("default"))) int VdLoaderProbeAnswer() { return 42; }
