#pragma once

class GateSimProcess;

// How long after clearing the gateway profile's cache a load must wait not to hang: for each
// pause, `loads` loads of a gateway page through the simulator, each started that long after a
// clear, counted as ended or hung (no end within a few seconds). Prints a table.
void runCachePause(GateSimProcess& simulator, int loads);
