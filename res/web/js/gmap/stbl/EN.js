// English texts of the geo-fence map.
var gsFenceTitle = ['1st Geo Fence', '2nd Geo Fence'];
