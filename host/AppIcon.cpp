/*
 * Registers, at most once per process, an art provider that answers only "SonavelLogo" with the
 * built-in logo. The logo is rescaled at high quality when a fully specified size differs from its
 * own. Every other id gets a null bitmap, which leaves it to the other providers.
 */
#include "host/AppIcon.h"

#include <wx/artprov.h>
#include <wx/bitmap.h>
#include <wx/image.h>

#include "host/images/sonavel_logo.xpm"

namespace {
class SonavelArtProvider : public wxArtProvider {
  protected:
    wxBitmap CreateBitmap(const wxArtID& id, const wxArtClient&, const wxSize& size) override {
        if (id != "SonavelLogo") {
            return wxNullBitmap;
        }
        wxBitmap logo(sonavel_logo_xpm);
        if (size.IsFullySpecified() && size != logo.GetSize()) {
            wxImage image = logo.ConvertToImage();
            image.Rescale(size.x, size.y, wxIMAGE_QUALITY_HIGH);
            return wxBitmap(image);
        }
        return logo;
    }
};
bool gInstalled = false;
}  // namespace

void InstallAppIconProvider() {
    if (!gInstalled) {
        wxArtProvider::Push(new SonavelArtProvider);
        gInstalled = true;
    }
}
