// SPDX-License-Identifier: GPL-3.0-or-later
// Project1: the program. One window, the application's own hidden window owning its task-bar
// button, and the message loop until the window closes.
#include <windows.h>

#include "Forms.h"
#include "Unit1.h"
#include "zoriven/engine/processor.h"

using toolkit::Application;

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  if (!zoriven::ProcessorRunsThisBuild()) {
    MessageBoxA(nullptr, zoriven::kProcessorTooOld, "zoriven", MB_OK | MB_ICONERROR);
    return 1;
  }
  Application.Initialize();
  Application.Title(L"zoriven");
  Application.CreateForm(Form1);
  return Application.Run();
}
