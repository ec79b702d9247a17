#pragma once

namespace catalogue {

/// Characters a SKU may have: the `sku` of the picture table, the narrowest
/// column a SKU is written to.
constexpr int SkuWidth = 50;

} // namespace catalogue
