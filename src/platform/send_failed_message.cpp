#include "platform/send_failed_message.h"

namespace sokuho {

bool mayTellOfFailedSend(Services& services) {
    // Once the close is known there is nothing left to let in: the program is on its way out.
    if (!services.closeRequest.asked()) services.waiter.pumpEvents();
    return !services.closeRequest.asked();
}

void tellSendFailed(Services& services) {
    if (mayTellOfFailedSend(services)) services.dialogs.message(sendFailedMessage());
}

}  // namespace sokuho
