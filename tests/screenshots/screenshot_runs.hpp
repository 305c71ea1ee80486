#pragma once
// The screenshot program's parts: each takes its own arguments after its name
// (`screenshots media <folder>`), argv[0] being the program.

namespace view_screenshots {
int run(int argc, char* argv[]);
}
namespace main_window_screenshot {
int run(int argc, char* argv[]);
}
namespace media_screenshots {
int run(int argc, char* argv[]);
}
namespace settings_screenshots {
int run(int argc, char* argv[]);
}
