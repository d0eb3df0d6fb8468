#include "frontend/frontend.h"

int main() { return korvan::command_loop(); }
