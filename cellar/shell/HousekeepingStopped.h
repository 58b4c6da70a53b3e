#pragma once

// Thrown when the user stopped the housekeeping through its progress window.
struct HousekeepingStopped
{
};
