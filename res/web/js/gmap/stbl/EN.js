// English texts of the web map page.
var gvoLangText = { 'Reload': 'Reload', 'Add POI': 'Add POI', 'Edit': 'Edit' };
