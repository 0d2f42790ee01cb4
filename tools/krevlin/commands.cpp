#include "commands.h"

namespace krevlin_tool {

void register_commands(CLI::App &app, int &status)
{
    register_demo(app, status);
}

} // namespace krevlin_tool
