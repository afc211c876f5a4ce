#pragma once

// The keys the window's keyboard rules look at, whatever the toolkit.
enum class TKey { Other, Left, Right, Up, Down, Return, Tab, Escape, Space };

enum TShift : unsigned { ssNone = 0, ssShift = 1, ssAlt = 2, ssCtrl = 4 };
