#pragma once

namespace velastra::showcase {

class Showcase;

// Goes through every screen and main dialog of the application, each with the user whose
// role sees it, saving their pictures, the receipt of one sale and the daily report.
void takeEveryScene(Showcase& show);

}  // namespace velastra::showcase
