#pragma once

// cpp-httplib keeps a request's socket to itself; these reach it through the connection's two
// ports, for the two things the simulator does to a connection besides answering on it.

// The socket of this process whose local and peer ports are these, or -1.
int findConnectionSocket(int localPort, int peerPort);
// Ends the connection without an answer: the client sees it closed.
void dropConnection(int socket);
// Whether the client has closed or reset its end.
bool peerClosed(int socket);
