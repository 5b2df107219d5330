// The layer's own warnings: each distinct (what, a, b) is written once per process, so a state the
// program sets every frame cannot flood the log. Platform code cannot use the core log, so the
// sink is a plain function the application (or a test) may replace; the default writes to stderr.
#pragma once

#include <cstdint>
#include <string>

using D3D8LogSink = void (*)(const std::string& line);

void SetD3D8LogSink(D3D8LogSink sink);
// Writes "d3d8: <what> <a> <b>" unless this triple was written before; true when written.
bool D3D8LogOnce(const char* what, uint32_t a, uint32_t b = 0);
// Forgets which triples were written (tests).
void ResetD3D8LogOnce();
