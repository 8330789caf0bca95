/*
 * Gives the tool base its construction and its defaulted destructor.
 */
#include "tool.h"

namespace render_output {

Tool::Tool(QWidget* parent) : QWidget(parent) {}
Tool::~Tool() = default;

}  // namespace render_output
