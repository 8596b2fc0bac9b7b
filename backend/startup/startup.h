#pragma once
// The server's whole life: start-up in its fixed order, serving, and the shutdown that a stop
// signal runs.

namespace startup {

// Runs the start-up and then serves until the process ends; returns the exit status for the
// failures that end the start (the stop signal ends the process itself with status 0).
int RunServer();

// Stops the backup scheduler, closes the database pool and kills the child servers; each step
// does nothing for what has not been started.
void ShutdownApp();

}  // namespace startup
