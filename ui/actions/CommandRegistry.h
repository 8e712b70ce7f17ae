#pragma once
// The commands of a window, registered group by group: each group adds its
// rows, in the order its table lists them, after the groups before it. The
// window's actions are made from them in that order.

#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

#include "ui/actions/CommandRow.h"

namespace quillon {

template <class Window>
class CommandRegistry {
  public:
    using Row = CommandRow<Window>;

    void add(std::span<const Row> group) { rows_.insert(rows_.end(), group.begin(), group.end()); }
    std::span<const Row> rows() const { return rows_; }
    // The first row of that name; null when none.
    const Row* find(std::string_view name) const {
        const auto it = std::find_if(rows_.begin(), rows_.end(),
                                     [name](const Row& row) { return name == row.name(); });
        return it == rows_.end() ? nullptr : &*it;
    }

  private:
    std::vector<Row> rows_;
};

}  // namespace quillon
