#pragma once
// Makes the Run manager of this library the program's: registers the views'
// templates and sets the document template's view class. Called by the
// program before the application starts.
namespace trelvo {
void InstallRunManagerView();
} // namespace trelvo
