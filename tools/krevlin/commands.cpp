/*
 * Calls the five registration functions in turn, handing each the same app and status.
 */
#include "commands.h"

namespace krevlin_tool {

void register_commands(CLI::App &app, int &status)
{
    register_demo(app, status);
    register_demod(app, status);
    register_calib(app, status);
    register_circle(app, status);
    register_cosfit(app, status);
}

} // namespace krevlin_tool
