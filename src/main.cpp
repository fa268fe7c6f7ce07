// Entry point: parses the command line and runs the application.
#include "app/AppDelegate.h"
#include "platform/CommandLine.h"

int main(int argc, char** argv) {
    RunOptions& options = currentRunOptions();
    int status = parseCommandLine(argc, argv, options);
    if (status >= 0) return status;
    return runApplication(options);
}
