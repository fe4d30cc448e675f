#pragma once

// Starts the browser engine the way this program draws its pages and talks in a terminal. Call
// once the application object exists, before the first browser control or profile.
//
// Rendering: on X11 the engine composes pages on the GPU through the windows' OpenGL, as it
// chooses. Headless (offscreen) there is no OpenGL, and on Wayland the engine's in-process GPU
// makes its offscreen surfaces as EGL pbuffers, which Mesa's Wayland EGL does not offer: every
// page's GPU channel fails ("Failed to send GpuControl.CreateCommandBuffer") before the engine
// falls back to its software compositor. There the engine is told to compose in software from
// the start.
//
// Messages: the engine's start-up report (category qt.webenginecontext) and its routine notes
// (no graphics backend headless, the sandbox switched off for root) stay out of the terminal;
// QT_LOGGING_RULES="qt.webenginecontext.info=true" brings them back. Everything else shows.
void startBrowserEngine();
