// A shared library that is not a module: it has neither entry point.
extern "C" __attribute__((visibility("default"))) int SomethingElse() {
    return 0;
}
