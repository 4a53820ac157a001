// Writes one byte past a heap block: the fault the sanitizer run must catch in a program a test starts.
int main(int argc, char**) {
    volatile char* bytes = new char[8];
    bytes[argc + 7] = 1;  // argc is 1: index 8, and the compiler cannot see it
    const int result = bytes[0];
    delete[] bytes;
    return result;
}
