/*
 * Process entry: hands control to `velmor::run` and does nothing else.
 */
#include "src/lib.hpp"

int main() {
  velmor::run();
  return 0;
}
