/*
 * Builds the sample card. GoodSampleCard issues GoodSampleRecord through EncodeMemberCard and
 * MemberCardDump, SetValue writes a value-block encoding at a block's byte offset, and Seal
 * recomputes the CardCrc8 check bytes.
 */
#include "SampleCard.h"

#include <algorithm>

#include "card/MemberCard.h"
#include "mifare/ValueBlock.h"

namespace kx::test {

void SampleCard::SetValue(int block, uint32_t value) {
    const mifare::BlockBytes bytes =
        mifare::EncodeValueBlock({static_cast<int32_t>(value), static_cast<uint8_t>(block)});
    std::copy(bytes.begin(), bytes.end(), dump.data() + block * kCardBlockSize);
}

void SampleCard::Seal() {
    // Each check byte covers the bytes before it in its sector, so call Seal after any edit to
    // that sector.
    Sector0()[31] = CardCrc8(Sector0().data(), 31);
    Sector2()[47] = CardCrc8(Sector2().data(), 47);
    Sector4()[47] = CardCrc8(Sector4().data(), 47);
}

TMemberRecord GoodSampleRecord() {
    return {"1A2B3C4D",     "110101198507150011", "张三",       2,   1,
            "北京市海淀区", "013800138000",       "1985-07-15", 678, 12345};
}

SampleCard GoodSampleCard() {
    return SampleCard{MemberCardDump(EncodeMemberCard(GoodSampleRecord()))};
}

}  // namespace kx::test
