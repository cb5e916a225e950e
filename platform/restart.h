#pragma once
// Restarting the computer.

namespace plat {

// Enables the shutdown privilege in the process's token; false when the account does not hold it
// or the token cannot be opened.
bool EnableShutdownPrivilege();
// A normal restart request; returns at once while the system shuts down.
bool RequestRestart();

} // namespace plat
