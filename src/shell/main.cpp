#include "src/shell/Shell.h"

int main() { Startup(); }
