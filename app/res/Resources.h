#pragma once
// Registers the embedded pictures (":/png/<id>.png", ":/icon/app16.png", ":/icon/app32.png") with Qt's
// resource system. The program and every test that loads pictures call it once before the first load;
// calling it again is harmless. Linking qv_app_res alone does not register them: the resource data sits
// in a static library, so only this call pulls it into the program.
void QvInitResources();
