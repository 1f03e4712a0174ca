// A Devhook without the function Cleanout looks for.
extern "C" __attribute__((visibility("default"))) int SomethingElse() { return 0; }
