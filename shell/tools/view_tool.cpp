/*
 * Maps a TTool to its tool object; kMove, and any value the switch does not name, gets the move
 * tool.
 */
#include "shell/tools/view_tool.h"

namespace qvx {

std::unique_ptr<ViewTool> MakeViewTool(TTool tool, ViewToolHost& host) {
  switch (tool) {
    case TTool::kZoom: return MakeZoomTool(host);
    case TTool::kSelection: return MakeSelectionTool(host);
    case TTool::kMove: break;
  }
  return MakeMoveTool(host);
}

}  // namespace qvx
