// Makes the fault named by SANITIZER_FAULT: what the sanitizer run must catch in a program a test starts.
#include <climits>
#include <cstdlib>
#include <cstring>

// The fault is the point here.
#pragma GCC diagnostic ignored "-Wuse-after-free"
int UseAfterFree() {
    volatile char* bytes = new char[8];
    bytes[0] = 1;
    delete[] bytes;
    return bytes[0];
}

int SignedOverflow() {
    volatile int big = INT_MAX;
    return big + 1;
}

void* volatile kept;

int Leak() {
    kept = std::malloc(77);
    kept = nullptr;
    return 0;
}

int main() {
    const char* fault = std::getenv("SANITIZER_FAULT");
    if (!fault) return 2;
    if (!std::strcmp(fault, "use-after-free")) return UseAfterFree();
    if (!std::strcmp(fault, "signed-overflow")) return SignedOverflow() & 1;
    if (!std::strcmp(fault, "leak")) return Leak();
    return 2;
}
