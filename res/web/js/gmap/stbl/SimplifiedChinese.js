// Texts of the web map page (English until translated).
var gvoLangText = { 'Reload': 'Reload', 'Add POI': 'Add POI', 'Add Destination': 'Add Destination', 'Edit': 'Edit' };
