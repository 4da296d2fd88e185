// A library the binding tests load from the program's folder.
extern "C" __attribute__((visibility("default"))) int QvBindTestAnswer()
{
    return 42;
}
