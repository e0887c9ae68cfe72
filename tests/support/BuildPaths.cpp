// The build's own paths, for the tests (declared in support/TestSupport.h). The
// generated header is included here and in the few tests that start the program,
// so the other tests compile the same in every checkout.
#include "BuildPaths.h"

namespace testsupport {

const char* defaultResources() { return CUBECLIENT_DEFAULT_RESOURCES; }
const char* testSourceDir() { return CUBECLIENT_TEST_SOURCE_DIR; }
const char* testOutputDir() { return CUBECLIENT_TEST_OUTPUT_DIR; }

} // namespace testsupport
