#pragma once
// What the Linux backend does as the process ends: one routine, run before the exit code is
// reported, by whatever ends the process (ExitProcess or the return of the entry routine).
namespace plat {

// Replaces the routine; nullptr for none. It runs once and must not end the process itself.
void SetProcessEndHook(void (*hook)());

} // namespace plat
