/* Lightens a cell's overlay frame while the pointer is over the cell. */
$(document).ready(function () {
    $(".cell").each(function () {
        var cell = this;
        cell.addEventListener("mouseenter", function () { cell.classList.add("hover"); });
        cell.addEventListener("mouseleave", function () { cell.classList.remove("hover"); });
    });
});
