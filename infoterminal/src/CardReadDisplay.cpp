/*
 * Turns one card read into what the information window should show, with no widgets involved. A
 * failed read yields only the failure message. A good read decodes the image and fills the fields
 * stage by stage, as far as the decode check reached, clearing every stage it did not reach.
 */
#include "CardReadDisplay.h"

namespace kx {

namespace {

// Always returns a value: the item itself when 0 ≤ item < itemCount, otherwise -1 for no
// selection. For example, sex 2 shifted to 1 gives item 1, while sex 0 shifted to -1 gives -1.
std::optional<int> ItemIndex(int item, int itemCount) {
    return item >= 0 && item < itemCount ? item : -1;
}

}  // namespace

CardReadDisplay DisplayOfCardRead(int readResult, const TMemberCardImage& image,
                                  uint8_t expectedScheme, CivilDate today) {
    CardReadDisplay display;
    if (readResult != 0) {
        display.message = kReadFailedMessage;
        return display;
    }
    TMemberRecord record;
    const TCardCheck check = DecodeMemberCard(image, expectedScheme, record);
    display.memberCode = record.MemberCode;
    // Cleared until the decode reaches them.
    display.cerNO = display.memberName = display.address = display.mobilePhone = display.birthday =
        display.age = display.points = "";
    display.cerTypeIndex = display.sexIndex = -1;
    display.storeMoneyCents = 0;
    // Each stage is filled only when the check reports that the decode reached it. The values
    // cleared above stand for the stages it did not reach.
    if (ReachedSector2Fields(check)) {
        display.cerNO = record.CerNO;
        display.memberName = record.MemberName;
        display.cerTypeIndex = ItemIndex(record.CerType, kCerTypeCount);
        display.sexIndex = ItemIndex(record.MemberSex - 1, kSexCount);
    }
    if (ReachedSector4Fields(check)) {
        display.address = record.CerNewAddr;
        display.mobilePhone = record.MobilePhone;
        display.birthday = record.MemBirthday;
        try {
            display.age = std::to_string(AgeFromBirthday(record.MemBirthday, today));
        } catch (const DateError& error) {
            display.invalidBirthdayError = error.what();
            // Returning here leaves message unset, so the message line keeps its text, while
            // points stay empty and the money stays 0.
            return display;
        }
    }
    if (ReachedValueFields(check)) {
        display.points = std::to_string(record.MemberPoints);
        display.storeMoneyCents = record.StoreMoney;
    }
    display.message = CardCheckMessage(check);
    return display;
}

}  // namespace kx
