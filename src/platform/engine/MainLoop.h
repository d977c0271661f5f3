#pragma once
// Who calls the frame: a loop of our own on the desktop, the browser's timer on the web (a page
// must give control back to the browser between frames).
#include <functional>

namespace lapida {

/// Calls `frame` until it answers false, then `done` once. On the desktop this returns after
/// `done`. In the browser it does not return: the page calls `frame` from its animation frame
/// (or a plain timer when the page's `Module.lapidaTimerLoop` is set, which headless browsers
/// tick), and the program lives on after `done`.
void runMainLoop(std::function<bool()> frame, std::function<void()> done);

/// True in the browser build.
bool mainLoopIsBrowser();

}  // namespace lapida
