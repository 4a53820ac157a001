#include "Shell.h"

int main() { Startup(); }
