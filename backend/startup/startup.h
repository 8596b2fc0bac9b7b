#pragma once
// The server's whole life: start-up in its fixed order, serving, and the shutdown that a stop
// signal runs.

namespace startup {

// Runs the start-up and then serves until a stop signal; returns the exit status for the
// failures that end the start. A stop signal (SIGINT, SIGTERM, SIGHUP) while serving closes the
// listener, lets the requests in progress finish (http.shutdownGraceSeconds at most), runs
// ShutdownApp and ends the process with status 0; during the start it runs ShutdownApp at once.
int RunServer();

// Stops the backup scheduler, closes the database pool and stops the child servers (SIGTERM,
// then SIGKILL after their grace); each step does nothing for what has not been started.
void ShutdownApp();

}  // namespace startup
