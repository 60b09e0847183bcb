#pragma once
// The page check of what is printed whole and legible: every text of a page drawn at the least
// legible size or larger, inside its cell or the room it runs on into, never across a rule or
// past the page's printed area; and every chart's own title, legend and labels clear of its
// own plot. sheet::pageOverlaps (Render.h) adds what these find to what runs into something
// else.

#include "sheet/ChartPaint.h"

#include <string>
#include <vector>

namespace sheet {

struct Page;

// No glyph of a printed text is drawn smaller than this (pt): shrink to fit stops here and
// wraps the text into its cell's height instead.
inline constexpr double kLeastLegiblePoints = 6;

// What of a page's texts is not printed whole and legible, one line each naming the cell (or
// chart, or caption): a glyph drawn below the least legible size on paper (its size at the
// page's zoom, as for a chart's texts); a text cut at its cell (a
// turned text too big for its cell included); a text drawn across a cell's rule into its
// neighbour; a text clipped by the page's printed area.
std::vector<std::string> pageTextFaults(const Page& page);

// What of a chart's own drawing runs into its own plot, one line each (`number` names the
// chart, 1-based): no room left for the plot (under a title or beside a legend too big); the
// title or a legend entry in the plot; the plot under the legend's box; a label under the
// legend; a text of the chart (a category label too) below the least legible size on paper,
// at the chart's zoom.
std::vector<std::string> chartFaults(const ChartInk& chart, size_t number);

}  // namespace sheet
